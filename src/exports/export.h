// Defining exported functions. A function with arguments has a C-convention entry and a
// stdcall twin p_X over one body; a function without arguments is one entry point that carries
// both names: p_X is an alias symbol of X (without arguments the two conventions are one), so
// the static core has both names too, and the export list gives them one entry point.
#pragma once

#include "paragon/paragon.h"

#define PARAGON_EXPORT extern "C" PARAGON_API

#define PARAGON_DEFINE_TWINS(ret, name, params, body, args) \
  PARAGON_EXPORT ret PARAGON_CDECL name params {            \
    return body args;                                       \
  }                                                         \
  PARAGON_EXPORT ret PARAGON_STDCALL p_##name params {      \
    return body args;                                       \
  }

#define PARAGON_DEFINE_SHARED(ret, name, body)  \
  PARAGON_EXPORT ret PARAGON_CDECL name(void) { \
    return body();                              \
  }                                             \
  PARAGON_EXPORT ret PARAGON_STDCALL p_##name(void) __attribute__((alias(#name)));

// The symbol of a stdcall function taking `argBytes` bytes of arguments, as an alias target:
// 32-bit Windows decorates it with @argBytes.
#if defined(_WIN32) && !defined(_WIN64)
#define PARAGON_STDCALL_SYMBOL(name, argBytes) #name "@" #argBytes
#else
#define PARAGON_STDCALL_SYMBOL(name, argBytes) #name
#endif
