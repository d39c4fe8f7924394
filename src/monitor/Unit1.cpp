#include "Unit1.h"

namespace monitor {

TForm1* Form1 = nullptr;

TForm1::TForm1(forms::TComponent* owner) : forms::TForm(owner, ":/designs/Unit1.vdf") {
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

void TForm1::FormCreate(forms::TComponent*) {}

void TForm1::Timer1Timer(forms::TComponent*) {}

} // namespace monitor
