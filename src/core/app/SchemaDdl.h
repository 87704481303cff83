#pragma once

#include <QStringList>

namespace app::ddl {

// The creation script's tables, in creation order, each followed by its key
// and indexes: the shape of a database at version 0101.
const QStringList &criacao();

// Objects the catalog-guarded upgrades create whole.
extern const char *const kEqesfProfs[4];
extern const char *const kConfig[2];
extern const char *const kCadautor[4];

}  // namespace app::ddl
