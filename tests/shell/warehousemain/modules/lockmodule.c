/* A screen-lock module for the tests: SysLock appends "locked" to
 * "lock-calls.txt" in the program folder (VEDARUD_HOME). */

#include <stdio.h>
#include <stdlib.h>

#ifdef NO_SYSLOCK
#define SysLock OtherExport
#endif

__attribute__((visibility("default"))) int SysLock(void)
{
    const char *folder = getenv("VEDARUD_HOME");
    if (!folder)
        return 1;
    char path[4096];
    snprintf(path, sizeof path, "%s/lock-calls.txt", folder);
    FILE *f = fopen(path, "a");
    if (!f)
        return 1;
    fputs("locked\n", f);
    fclose(f);
    return 0;
}
