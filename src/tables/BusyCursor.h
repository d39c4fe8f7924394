#pragma once

namespace tables {

// Shows the hourglass pointer for the life of the object, if this is the user-interface
// thread and the pointer is the default one; restores the default pointer at the end
// if the hourglass is still shown.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();

    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool shown_ = false;
};

} // namespace tables
