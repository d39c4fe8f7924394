#include "Unit1.h"

#include "tables/RegisterClasses.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace monitor {

TForm1* Form1 = nullptr;

namespace {

// The counts of the current tick. They live beside the window, not in it, and only
// the later steps of the same tick read them back.
std::int32_t count1 = 0;
std::int32_t count2 = 0;
std::int32_t count3 = 0;

} // namespace

TForm1::TForm1(forms::TComponent* owner) : forms::TForm(owner, ":/designs/Unit1.vdf") {
    // The design names TTable, so its class must be known before the design is read.
    tables::RegisterClasses();
    PublishMember("Shape1", Shape1);
    PublishMember("Timer1", Timer1);
    PublishMember("CGauge1", CGauge1);
    PublishMember("CGauge2", CGauge2);
    PublishMember("CGauge3", CGauge3);
    PublishMember("Label1", Label1);
    PublishMember("Label2", Label2);
    PublishMember("Label3", Label3);
    PublishMember("Table1", Table1);
    PublishMember("Table2", Table2);
    PublishMember("Table3", Table3);
    PublishMember("Label4", Label4);
    PublishMember("Label5", Label5);
    PublishMember("Label6", Label6);
    PublishMember("Shape2", Shape2);
    PublishMember("Shape3", Shape3);
    PublishMember("Shape4", Shape4);
    PublishMember("Label7", Label7);
    forms::TShape** ticks[] = {&Shape5,  &Shape6,  &Shape7,  &Shape8,  &Shape9,  &Shape10,
                               &Shape11, &Shape12, &Shape13, &Shape14, &Shape15, &Shape16,
                               &Shape17, &Shape18, &Shape19, &Shape20, &Shape21, &Shape22,
                               &Shape23, &Shape24, &Shape25, &Shape26, &Shape27, &Shape28};
    int number = 5;
    for (forms::TShape** shape : ticks)
        PublishMember("Shape" + std::to_string(number++), *shape);
    PublishHandler("FormCreate", [this](forms::TComponent* sender) { FormCreate(sender); });
    PublishHandler("Timer1Timer", [this](forms::TComponent* sender) { Timer1Timer(sender); });
}

void TForm1::FormCreate(forms::TComponent*) {
    // A gauge is read out under the legend entry of its colour, which sits beside it
    // on screen; this comes first, so that a failed open leaves it done.
    CGauge1->SetAccessibleName(Label4->Caption());
    CGauge2->SetAccessibleName(Label5->Caption());
    CGauge3->SetAccessibleName(Label6->Caption());
    Table1->Open();
    Table2->Open();
    Table3->Open();
}

void TForm1::Timer1Timer(forms::TComponent*) {
    count1 = Table1->RecordCount();
    count2 = Table2->RecordCount();
    count3 = Table3->RecordCount();

    // A gauge ignores a maximum of 0 and refuses one below its minimum. The largest
    // count is below 0 only when no table could be counted; then no maximum is
    // handed over, as for 0, and the bars and labels still show what was read.
    const std::int32_t largest = std::max({count1, count2, count3});
    if (largest >= 0) {
        CGauge1->SetMaxValue(largest);
        CGauge2->SetMaxValue(largest);
        CGauge3->SetMaxValue(largest);
    }

    CGauge1->SetProgress(count1);
    CGauge2->SetProgress(count2);
    CGauge3->SetProgress(count3);

    Label1->SetCaption(std::to_string(count1));
    Label2->SetCaption(std::to_string(count2));
    Label3->SetCaption(std::to_string(count3));
}

} // namespace monitor
