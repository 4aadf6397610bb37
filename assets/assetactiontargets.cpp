/*
 * Hands out one shared AssetActionTargets object, built on first use.
 */
#include "assets/assetactiontargets.h"

namespace assets {

AssetActionTargets &ActionTargets()
{
    static AssetActionTargets targets;
    return targets;
}

} // namespace assets
