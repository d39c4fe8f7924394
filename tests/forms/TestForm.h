#pragma once

#include "PaintCounter.h"
#include "forms/ClassInfo.h"
#include "forms/ClassRegistry.h"
#include "forms/DesignValue.h"
#include "forms/Exception.h"
#include "forms/TControl.h"
#include "forms/TForm.h"

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace forms_test {

// A form whose members and handlers a test chooses.
class TestForm : public forms::TForm {
public:
    explicit TestForm(forms::TComponent* owner = nullptr, std::string design = {})
        : TForm(owner, std::move(design)) {}

    template <class T> void Member(std::string name, T*& field) { PublishMember(std::move(name), field); }
    void Handler(std::string name, forms::TNotifyEvent handler) {
        PublishHandler(std::move(name), std::move(handler));
    }
};

// What the probes saw, in order.
inline std::vector<std::string>& ProbeLog() {
    static std::vector<std::string> log;
    return log;
}

// A part that draws nothing and notes its destruction, and whether its form's window
// was already gone then.
class TProbe : public forms::TComponent {
public:
    using TComponent::TComponent;
    ~TProbe() override {
        auto* form = dynamic_cast<forms::TForm*>(Owner());
        ProbeLog().push_back("destroy " + Name() + (form && form->Widget() ? " (window alive)" : ""));
    }

    static const forms::ClassInfo& StaticClass() {
        static const forms::ClassInfo info{
            "TProbe",
            &TComponent::StaticClass(),
            [](forms::TComponent* owner) -> std::unique_ptr<forms::TComponent> {
                return std::make_unique<TProbe>(owner);
            },
            {{"Note", [](forms::TComponent& c, const forms::DesignValue& v) {
                  ProbeLog().push_back(c.Name() + " note " + v.AsString());
              }}}};
        return info;
    }
    const forms::ClassInfo& Class() const override { return StaticClass(); }
};

// A drawn part that counts its paints and can be told to fail in them.
class TProbeControl : public forms::TControl {
public:
    using TControl::TControl;
    ~TProbeControl() override {
        ProbeLog().push_back("destroy " + Name() + (Parent() && Parent()->Widget() ? " (window alive)" : ""));
    }

    static const forms::ClassInfo& StaticClass() {
        static const forms::ClassInfo info{
            "TProbeControl",
            &TControl::StaticClass(),
            [](forms::TComponent* owner) -> std::unique_ptr<forms::TComponent> {
                return std::make_unique<TProbeControl>(owner);
            },
            {}};
        return info;
    }
    const forms::ClassInfo& Class() const override { return StaticClass(); }

    void Paint(QPainter&) override {
        ++paints;
        if (fail_paint)
            throw forms::Exception("paint failed");
    }

    int paints = 0;
    bool fail_paint = false;
};

// Builds `form` as an empty shown window of that client size, for drawn parts to draw on.
inline void ShowEmpty(TestForm& form, int client_width, int client_height) {
    form.CreateFromText("object Form1: TForm\n  ClientWidth = " + std::to_string(client_width) +
                        "\n  ClientHeight = " + std::to_string(client_height) + "\nend\n");
    ShowAndDraw(*form.Widget());
}

inline void RegisterProbes() {
    forms::ClassRegistry::Register(TProbe::StaticClass());
    forms::ClassRegistry::Register(TProbeControl::StaticClass());
}

} // namespace forms_test
