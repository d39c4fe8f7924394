#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

struct ClassInfo;

// A named part owned by another component. The owner holds its components and
// destroys them last-created first; a component keeps only a raw pointer back to
// its owner. Components are neither copied nor moved.
class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr) : owner_(owner) {}
    virtual ~TComponent();

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    TComponent(TComponent&&) = delete;
    TComponent& operator=(TComponent&&) = delete;

    // The class as a design names it, with its property table. Classes that can
    // appear in a design override this.
    static const ClassInfo& StaticClass();
    virtual const ClassInfo& Class() const { return StaticClass(); }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    TComponent* Owner() const { return owner_; }

    // Takes ownership of a component created with this one as its owner.
    template <class T> T* Insert(std::unique_ptr<T> component) {
        T* raw = component.get();
        components_.push_back(std::move(component));
        return raw;
    }

    std::size_t ComponentCount() const { return components_.size(); }
    TComponent* Component(std::size_t index) const { return components_[index].get(); }

    // The owned component with that name (compared without regard to case), or null.
    TComponent* FindComponent(std::string_view name) const;

    // True while a design gives the component its properties. Work that depends on
    // several of them together waits until the last is set and then runs once, in Loaded.
    bool Loading() const { return loading_; }
    void BeginLoading() { loading_ = true; }
    void EndLoading() {
        loading_ = false;
        Loaded();
    }

protected:
    virtual void Loaded() {}

    // Destroys the owned components now, last-created first.
    void DestroyComponents();
    // Destroys, last-created first, the owned components that `which` selects.
    void DestroyComponents(const std::function<bool(const TComponent&)>& which);

private:
    std::string name_;
    TComponent* owner_;
    bool loading_ = false;
    std::vector<std::unique_ptr<TComponent>> components_;
};

// The text of a message raised on behalf of a component: "Name: text", or the text
// alone when the component has no name.
std::string ComponentMessage(const TComponent& component, std::string_view text);

} // namespace forms
