#include "application/page_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the resource initialiser in the scope it runs
// in, which must be the global namespace.
static void init_page_tree()
{
    Q_INIT_RESOURCE(resources);
}

namespace talvero::application {

void register_page_resources()
{
    init_page_tree();
}

} // namespace talvero::application
