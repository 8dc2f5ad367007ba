/* Code that every protection applies to, built once with the project's and
   once with none, so that the check of the built files is seen to tell them
   apart. */
#include <stdio.h>

int main(int argc, char **argv) {
  char name[64];
  /* Hidden from the compiler like a length computed at run time, so that a
     protected build checks the call; its value is the array's own size. */
  volatile size_t size = sizeof name;
  /* The array's address escapes: a protected build gives this frame a canary. */
  snprintf(name, size, "%s", argc > 0 ? argv[0] : "");
  return puts(name) < 0;
}
