/*
 * Ties a reference to its node's shared alive flag.
 */
#include "foundation/DNodeRef.h"

#include "foundation/DNode.h"

namespace marrowfen {

DNodeRef::DNodeRef(const DNode* node) : mNode(const_cast<DNode*>(node)), mAlive(node ? node->mAlive : nullptr) {}

} // namespace marrowfen
