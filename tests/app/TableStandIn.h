#pragma once

#include "forms/ClassInfo.h"
#include "forms/DesignValue.h"
#include "forms/TComponent.h"

#include <functional>
#include <memory>
#include <string>

namespace app_test {

// Stands in for the data-access layer's TTable, so that the window's design can be
// built here: it keeps its DatabaseName and TableName and tells the test when one is
// created and destroyed.
class TTable : public forms::TComponent {
public:
    explicit TTable(forms::TComponent* owner) : TComponent(owner) {
        if (OnCreate())
            OnCreate()(*this);
    }
    ~TTable() override {
        if (OnDestroy())
            OnDestroy()(*this);
    }

    static std::function<void(TTable&)>& OnCreate() {
        static std::function<void(TTable&)> hook;
        return hook;
    }
    static std::function<void(TTable&)>& OnDestroy() {
        static std::function<void(TTable&)> hook;
        return hook;
    }

    static const forms::ClassInfo& StaticClass() {
        static const forms::ClassInfo info{
            "TTable",
            &TComponent::StaticClass(),
            [](forms::TComponent* owner) -> std::unique_ptr<forms::TComponent> {
                return std::make_unique<TTable>(owner);
            },
            {{"DatabaseName",
              [](forms::TComponent& c, const forms::DesignValue& v) {
                  static_cast<TTable&>(c).database = v.AsString();
              }},
             {"TableName", [](forms::TComponent& c, const forms::DesignValue& v) {
                  static_cast<TTable&>(c).table = v.AsString();
              }}}};
        return info;
    }
    const forms::ClassInfo& Class() const override { return StaticClass(); }

    std::string database;
    std::string table;
};

} // namespace app_test
