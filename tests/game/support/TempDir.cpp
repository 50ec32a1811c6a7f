/*
 * Passes the compact catalogue description straight on to the automation code.
 */
#include "support/TempDir.h"

#include "host/automation/CompactCatalogue.h"

std::string catalogueXml(const std::string& description) {
    return compactCatalogueXml(description);
}
