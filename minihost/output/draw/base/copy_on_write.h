// A value shared by copies of its holder until one of them changes it: copying a holder shares
// the value, reading never copies, and the first write through a holder whose value is shared
// gives that holder a copy of its own. An empty holder reads as a default value.
#pragma once
#include <memory>

namespace minihost::output::draw {

template <class T>
class CopyOnWrite {
public:
    bool empty() const { return !value_; }
    // The value (a default one while the holder is empty); shared, so never changed through
    // here but for members meant to be shared (declared mutable).
    const T& read() const {
        static const T kNone{};
        return value_ ? *value_ : kNone;
    }
    // The value to change, this holder's own.
    T& write() {
        if (!value_) value_ = std::make_shared<T>();
        else if (value_.use_count() > 1) value_ = std::make_shared<T>(*value_);
        return *value_;
    }

private:
    std::shared_ptr<T> value_;
};

}  // namespace minihost::output::draw
