#pragma once

#include <utility>

/// Declares a fluent setter usable on temporaries (`text("a").size(12)`) and on named builders.
/// `Type` may be a class deriving from the one declaring the setter.
#define MELVORA_UI_SETTER(Type, name, Param, field) \
    Type& name(Param v) & {                         \
        field = std::move(v);                       \
        return static_cast<Type&>(*this);           \
    }                                               \
    Type&& name(Param v) && {                       \
        field = std::move(v);                       \
        return static_cast<Type&&>(*this);          \
    }
