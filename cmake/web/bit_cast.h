// Included first in every file of the web build: the libc++ of emscripten
// 3.1.6 (Debian 12) predates std::bit_cast, which its clang already has as a
// builtin. Newer libraries declare their own, and this one then stays out.
#pragma once

#include <version>

#ifndef __cpp_lib_bit_cast
#include <bit>

namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
