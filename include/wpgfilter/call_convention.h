// Calling convention and export markers shared by the module, the kernel and the hosts.
//
// The host is a 32-bit Windows program: every export, host function and kernel service
// uses stdcall there (callee pops its arguments). Everywhere else the platform's default
// convention applies, so WPG_CALL expands to nothing.
#ifndef WPG_FILTER_CALL_CONVENTION_H
#define WPG_FILTER_CALL_CONVENTION_H

#if defined(__i386__) || defined(_M_IX86)
#  if defined(_MSC_VER) || defined(__MINGW32__) || defined(_WIN32)
#    define WPG_CALL __stdcall
#  else
#    define WPG_CALL __attribute__((stdcall))
#  endif
#else
#  define WPG_CALL
#endif

#if defined(_WIN32)
#  define WPG_EXPORT __declspec(dllexport)
#else
#  define WPG_EXPORT __attribute__((visibility("default")))
#endif

#endif
