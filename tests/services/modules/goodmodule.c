/* A plug-in module for the loader's tests: appends one line per call to
 * "plugin-calls.txt" in the program folder (VEDARUD_HOME): its build tag and
 * the four values it was called with, as decimal numbers. */

#include "services/pluginentry.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef MODULE_TAG
#define MODULE_TAG "first"
#endif

VEDARUD_PLUGIN_EXPORT intptr_t 通用接口(void *connection, intptr_t b, void *loginRecord, intptr_t a)
{
    const char *folder = getenv("VEDARUD_HOME");
    if (!folder)
        return 1;
    char path[4096];
    snprintf(path, sizeof path, "%s/plugin-calls.txt", folder);
    FILE *f = fopen(path, "a");
    if (!f)
        return 1;
    fprintf(f, "%s %" PRIuPTR " %" PRIdPTR " %" PRIuPTR " %" PRIdPTR "\n", MODULE_TAG,
            (uintptr_t)connection, b, (uintptr_t)loginRecord, a);
    fclose(f);
    return 0;
}
