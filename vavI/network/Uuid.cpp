/*
 * Makes a UUID from the clock and writes it as text.
 */
#include "network/Uuid.h"

#include <uuid.h>

namespace marrowfen {

std::string CreateUUIDString()
{
    uuid_t uuid;
    uuid_generate_time(uuid);
    // Room for 36 characters and the closing zero.
    char text[UUID_STR_LEN];
    uuid_unparse_lower(uuid, text);
    return text;
}

} // namespace marrowfen
