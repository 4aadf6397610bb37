/* A warehouse grant module for the tests: appends one line per call to
 * "grant-calls.txt" in the program folder (VEDARUD_HOME) with the 编号 and
 * 名称 of the record it got as value A (GBK bytes, as received), and "-" for
 * a call without one. */

#include "core/pluginentry.h"

#include <stdio.h>
#include <stdlib.h>

VEDARUD_PLUGIN_EXPORT intptr_t 通用接口(void *connection, intptr_t b, void *loginRecord, intptr_t a)
{
    (void)connection;
    (void)b;
    (void)loginRecord;
    const char *folder = getenv("VEDARUD_HOME");
    if (!folder)
        return 1;
    char path[4096];
    snprintf(path, sizeof path, "%s/grant-calls.txt", folder);
    FILE *f = fopen(path, "a");
    if (!f)
        return 1;
    const VedarudGrantRecord *record = (const VedarudGrantRecord *)a;
    if (record)
        fprintf(f, "%s|%s\n", record->编号, record->名称);
    else
        fprintf(f, "-\n");
    fclose(f);
    return 0;
}
