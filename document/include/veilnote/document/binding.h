// A read and write handle on a value owned by someone else, such as a window's document.
#pragma once

#include <functional>
#include <utility>

namespace veilnote {

template <class T> class Binding {
public:
    Binding(std::function<T()> get, std::function<void(T)> set)
        : get_(std::move(get)), set_(std::move(set)) {}

    // A binding to a plain variable, for owners that need no notification.
    static Binding to(T& value) {
        return Binding([&value] { return value; }, [&value](T v) { value = std::move(v); });
    }

    T get() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

} // namespace veilnote
