#pragma once
// What a window is opened with.
//
// A window that needs anything from its opener (the record it edits, its
// mode, the kind it lists, the routine it answers) declares one argument
// struct beside its registry name, e.g.
//
//     struct PartnerDealingsArgs { QString 编号; QString 名称; int kind = 0; ... };
//
// The opener hands a filled struct to ui::OpenWindow (or OpenFeatureWindow);
// the registry hands it on to the window's factory, which gives it to the
// window's constructor:
//
//     ui::RegisterWindow("PartnerDealingsWindow", [](QWidget *parent, const ui::WindowArgs &args) {
//         return new PartnerDealingsWindow(args.get<PartnerDealingsArgs>(), parent);
//     });
//     ui::OpenWindow("PartnerDealingsWindow", ui::OpenMode::Modal, this, PartnerDealingsArgs{...});
//
// Nothing of a request outlives the window made for it, and two windows
// opened one after the other never see each other's arguments. A window
// opened without its struct (a menu route that names none) gets the
// struct's defaults; one opened with a struct of another type gets the
// defaults too, and the mistake is logged.

#include <any>
#include <type_traits>
#include <typeinfo>

class QWidget;

namespace ui {

class WindowArgs;

// An argument struct: a copyable class that is neither WindowArgs itself nor
// a routine taking the window (the set-up hook of earlier openers).
template <typename T>
inline constexpr bool IsWindowArgumentStruct =
    std::is_class_v<T> && !std::is_same_v<T, WindowArgs> && std::is_copy_constructible_v<T>
    && !std::is_invocable_v<T, QWidget *>;

class WindowArgs {
public:
    WindowArgs() = default;
    template <typename T, typename = std::enable_if_t<IsWindowArgumentStruct<std::decay_t<T>>>>
    WindowArgs(T &&args) : m_args(std::forward<T>(args))
    {
    }

    bool empty() const { return !m_args.has_value(); }

    // The struct handed over when it is a T; null otherwise.
    template <typename T>
    const T *find() const
    {
        return std::any_cast<T>(&m_args);
    }

    // The struct handed over, or T's defaults when none (or another type)
    // was handed.
    template <typename T>
    T get() const
    {
        if (const T *args = find<T>())
            return *args;
        if (!empty())
            reportOtherType(typeid(T));
        return T();
    }

private:
    void reportOtherType(const std::type_info &wanted) const;

    std::any m_args;
};

} // namespace ui
