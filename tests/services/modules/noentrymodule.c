/* A module without the entry "通用接口": the loader must report it as broken
 * and unload it. */

#include "services/pluginentry.h"

VEDARUD_PLUGIN_EXPORT intptr_t another_entry(void *connection, intptr_t b, void *loginRecord,
                                             intptr_t a)
{
    (void)connection;
    (void)loginRecord;
    return b + a;
}
