#include "common/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the resource initialiser in the scope it runs
// in, which must be the global namespace.
static void init_resource_tree()
{
    Q_INIT_RESOURCE(documents);
}

namespace talvero {

void register_resources()
{
    init_resource_tree();
}

} // namespace talvero
