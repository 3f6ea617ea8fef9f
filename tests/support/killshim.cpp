// Preloaded into a program under test: kills it (SIGKILL, as a power cut or
// a crash would stop it) just before its Nth call that changes a folder's
// entries (rename, link, unlink, rmdir), N from VDL_KILL_AT. With
// VDL_KILL_COUNT naming a file, writes there how many such calls a run
// that was not killed made, so that a test can try every N.
#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

extern "C" {

namespace {
long calls;
}

static void step() {
  const char* at = getenv("VDL_KILL_AT");
  if (++calls == (at ? atol(at) : 0)) raise(SIGKILL);
}

#define PASS_THROUGH(name, params, args)                          \
  int name params {                                               \
    static int(*real) params;                                     \
    if (!real) real = reinterpret_cast<int(*) params>(dlsym(RTLD_NEXT, #name)); \
    step();                                                       \
    return real args;                                             \
  }

PASS_THROUGH(rename, (const char* a, const char* b), (a, b))
PASS_THROUGH(renameat, (int fa, const char* a, int fb, const char* b), (fa, a, fb, b))
PASS_THROUGH(renameat2, (int fa, const char* a, int fb, const char* b, unsigned flags),
             (fa, a, fb, b, flags))
PASS_THROUGH(link, (const char* a, const char* b), (a, b))
PASS_THROUGH(linkat, (int fa, const char* a, int fb, const char* b, int flags),
             (fa, a, fb, b, flags))
PASS_THROUGH(unlink, (const char* a), (a))
PASS_THROUGH(unlinkat, (int fd, const char* a, int flags), (fd, a, flags))
PASS_THROUGH(rmdir, (const char* a), (a))

__attribute__((destructor)) static void report() {
  const char* path = getenv("VDL_KILL_COUNT");
  if (!path) return;
  FILE* out = fopen(path, "w");
  if (!out) return;
  fprintf(out, "%ld\n", calls);
  fclose(out);
}

}  // extern "C"
