// Defining exported functions. A function with arguments has a C-convention entry and a
// stdcall twin p_X over one body; a function without arguments is one entry point that carries
// both names (the Windows module-definition file aliases p_X to X; on Linux p_X is an alias).
#pragma once

#include "paragon/paragon.h"

#define PARAGON_EXPORT extern "C" PARAGON_API

#define PARAGON_DEFINE_TWINS(ret, name, params, body, args)               \
  PARAGON_EXPORT ret PARAGON_CDECL name params { return body args; }      \
  PARAGON_EXPORT ret PARAGON_STDCALL p_##name params { return body args; }

#if defined(_WIN32)
#define PARAGON_DEFINE_SHARED(ret, name, body) \
  PARAGON_EXPORT ret PARAGON_CDECL name(void) { return body(); }
#else
#define PARAGON_DEFINE_SHARED(ret, name, body)                   \
  PARAGON_EXPORT ret name(void) { return body(); }               \
  PARAGON_EXPORT ret p_##name(void) __attribute__((alias(#name)));
#endif
