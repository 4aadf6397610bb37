/* A grant editor for the tests of the grant plug-ins ("Spsq.dll",
 * "Cksq.dll"): appends one line per call to "grant-calls.txt" in the program
 * folder (VEDARUD_HOME) holding the two texts of the VedarudGrantRecord it
 * got as value A, as their bytes, separated by a tab ("-" when A is 0). */

#include "services/pluginentry.h"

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
    FILE *f = fopen(path, "ab");
    if (!f)
        return 1;
    const VedarudGrantRecord *record = (const VedarudGrantRecord *)a;
    if (record)
        fprintf(f, "%s\t%s\n", record->编号 ? record->编号 : "", record->名称 ? record->名称 : "");
    else
        fputs("-\n", f);
    fclose(f);
    return 0;
}
