/* The entry point of a plug-in module (a shared library beside the program).
 *
 * A module exports one function with C linkage whose symbol is "通用接口"
 * (its UTF-8 bytes). The program loads the module for one call, calls the
 * entry with four pointer-sized values and unloads the module when the
 * entry returns, so the module finishes its work (its own windows modal)
 * before it returns:
 *
 *   connection   the address of the program's open database connection
 *                (db::Connection MainConnection, components/db/connection.h)
 *   b            optional value B: 0 from every caller
 *   loginRecord  the address of the signed-in user's record
 *                (LoginRecord 登录信息, services/loginrecord.h)
 *   a            optional value A: for the grant editors ("Cksq.dll" for a
 *                warehouse, "Spsq.dll" for a goods category) the address of
 *                a VedarudGrantRecord; 0 for all other modules
 *
 * The result is not used. A module written in C defines, for example:
 *
 *   #include "services/pluginentry.h"
 *   VEDARUD_PLUGIN_EXPORT intptr_t 通用接口(void *connection, intptr_t b,
 *                                          void *loginRecord, intptr_t a);
 *
 * This header is plain C so that modules need no C++ compiler. */

#ifndef VEDARUD_CORE_PLUGINENTRY_H
#define VEDARUD_CORE_PLUGINENTRY_H

#include <stdint.h>

#ifdef __cplusplus
#define VEDARUD_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
extern "C" {
#else
#define VEDARUD_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

/* The symbol name of the entry: "通用接口" in UTF-8. */
#define VEDARUD_PLUGIN_ENTRY_NAME "\xE9\x80\x9A\xE7\x94\xA8\xE6\x8E\xA5\xE5\x8F\xA3"

/* What a grant editor receives as value A: the 编号 and 名称 of the
 * warehouse or goods category whose grants it edits, as NUL-terminated GBK
 * texts. The record and its texts are valid during the call only. */
typedef struct VedarudGrantRecord {
    const char *编号;
    const char *名称;
} VedarudGrantRecord;

typedef intptr_t (*VedarudPluginEntry)(void *connection, intptr_t b, void *loginRecord,
                                       intptr_t a);

#ifdef __cplusplus
}
#endif

#endif /* VEDARUD_CORE_PLUGINENTRY_H */
