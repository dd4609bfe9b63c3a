// Defining exported functions. A function with arguments has a C-convention entry and a
// stdcall twin p_X over one body; a function without arguments is one entry point that carries
// both names: p_X is an alias symbol of X (without arguments the two conventions are one), so
// the static core has both names too, and the export list gives them one entry point.
//
// Every exported function is a barrier: its body runs through Guard (or, for the few that are
// safe inside the timeout dialog callback, Shield), so no exception crosses the C boundary.
#pragma once

#include <new>

#include "exports/library.h"
#include "paragon/paragon.h"

namespace paragon::exports {

// What an exported function returns when its body does not run to its end.
template <typename R>
struct Failures {
  R busy;      // called from the timeout dialog callback, while the link is in use
  R noMemory;  // std::bad_alloc
  R other;     // any other exception
};
inline constexpr Failures<ResultCode> kResultCodeFailures{
    PARAGON_ERR_ARGUMENT, PARAGON_ERR_NO_MEMORY, PARAGON_ERR_ARGUMENT};
template <typename R>
constexpr Failures<R> AlwaysFails(R value) {
  return {value, value, value};
}

// Catches whatever the body throws.
template <typename R, typename Body>
R Shield(const Failures<R>& failures, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return failures.noMemory;
  } catch (...) {
    return failures.other;
  }
}

// Also refuses to run while the timeout dialog callback runs: the receiver that asked it is in
// the middle of a call, and a close, an open or another command from the callback would pull the
// port, its buffers or the frames from under it.
template <typename R, typename Body>
R Guard(const Failures<R>& failures, Body&& body) noexcept {
  if (Lib().link.response.InTimeoutDialog()) return failures.busy;
  return Shield(failures, body);
}

}  // namespace paragon::exports

#define PARAGON_EXPORT extern "C" PARAGON_API

#define PARAGON_DEFINE_TWINS(ret, name, params, body, args)               \
  PARAGON_EXPORT ret PARAGON_CDECL name params {                          \
    return paragon::exports::Guard(paragon::exports::kResultCodeFailures, \
                                   [&] { return body args; });            \
  }                                                                       \
  PARAGON_EXPORT ret PARAGON_STDCALL p_##name params {                    \
    return paragon::exports::Guard(paragon::exports::kResultCodeFailures, \
                                   [&] { return body args; });            \
  }

#define PARAGON_DEFINE_SHARED(ret, name, body)                                                    \
  PARAGON_EXPORT ret PARAGON_CDECL name(void) {                                                   \
    return paragon::exports::Guard(paragon::exports::kResultCodeFailures, [] { return body(); }); \
  }                                                                                               \
  PARAGON_EXPORT ret PARAGON_STDCALL p_##name(void) PARAGON_ALIAS_OF(#name);

// A second name of an entry point that cannot throw. GCC wants the alias to say so, clang
// refuses an alias that promises more about exceptions than the header's declaration does.
#if defined(__clang__)
#define PARAGON_ALIAS_OF(target) __attribute__((alias(target)))
#else
#define PARAGON_ALIAS_OF(target) __attribute__((nothrow, alias(target)))
#endif

// The symbol of a stdcall function taking `argBytes` bytes of arguments, as an alias target:
// 32-bit Windows decorates it with @argBytes.
#if defined(_WIN32) && !defined(_WIN64)
#define PARAGON_STDCALL_SYMBOL(name, argBytes) #name "@" #argBytes
#else
#define PARAGON_STDCALL_SYMBOL(name, argBytes) #name
#endif
