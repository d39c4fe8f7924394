#pragma once

#include "forms/TCGauge.h"
#include "forms/TForm.h"
#include "forms/TLabel.h"
#include "forms/TShape.h"
#include "forms/TTimer.h"
#include "tables/TTable.h"

namespace monitor {

// The monitor window: three gauges and three count labels that follow the record
// counts of three tables. Its parts come from its design (resources/Unit1.vdf); the
// members are filled in as the design creates them.
class TForm1 : public forms::TForm {
public:
    explicit TForm1(forms::TComponent* owner);

    forms::TShape* Shape1 = nullptr;
    forms::TTimer* Timer1 = nullptr;
    forms::TCGauge* CGauge1 = nullptr;
    forms::TCGauge* CGauge2 = nullptr;
    forms::TCGauge* CGauge3 = nullptr;
    forms::TLabel* Label1 = nullptr;
    forms::TLabel* Label2 = nullptr;
    forms::TLabel* Label3 = nullptr;
    tables::TTable* Table1 = nullptr;
    tables::TTable* Table2 = nullptr;
    tables::TTable* Table3 = nullptr;
    forms::TLabel* Label4 = nullptr;
    forms::TLabel* Label5 = nullptr;
    forms::TLabel* Label6 = nullptr;
    forms::TShape* Shape2 = nullptr;
    forms::TShape* Shape3 = nullptr;
    forms::TShape* Shape4 = nullptr;
    forms::TLabel* Label7 = nullptr;
    forms::TShape* Shape5 = nullptr;
    forms::TShape* Shape6 = nullptr;
    forms::TShape* Shape7 = nullptr;
    forms::TShape* Shape8 = nullptr;
    forms::TShape* Shape9 = nullptr;
    forms::TShape* Shape10 = nullptr;
    forms::TShape* Shape11 = nullptr;
    forms::TShape* Shape12 = nullptr;
    forms::TShape* Shape13 = nullptr;
    forms::TShape* Shape14 = nullptr;
    forms::TShape* Shape15 = nullptr;
    forms::TShape* Shape16 = nullptr;
    forms::TShape* Shape17 = nullptr;
    forms::TShape* Shape18 = nullptr;
    forms::TShape* Shape19 = nullptr;
    forms::TShape* Shape20 = nullptr;
    forms::TShape* Shape21 = nullptr;
    forms::TShape* Shape22 = nullptr;
    forms::TShape* Shape23 = nullptr;
    forms::TShape* Shape24 = nullptr;
    forms::TShape* Shape25 = nullptr;
    forms::TShape* Shape26 = nullptr;
    forms::TShape* Shape27 = nullptr;
    forms::TShape* Shape28 = nullptr;

    // Names each gauge after its legend entry for assistive technology, then opens the
    // three tables in order; a failure ends it, leaving the later ones closed.
    void FormCreate(forms::TComponent* sender);
    // Reads the three counts, hands the largest to all gauges as their common maximum,
    // then each gauge its own count and each label its count as text.
    void Timer1Timer(forms::TComponent* sender);
};

extern TForm1* Form1;

} // namespace monitor
