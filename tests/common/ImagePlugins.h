#pragma once

#include <QByteArray>

#include <link.h>

namespace k5t::test {

// How many of Qt's image plugins this process has loaded so far.
inline int imagePluginsLoaded()
{
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t /*size*/, void* counted) {
            if (QByteArray(info->dlpi_name).contains("/imageformats/"))
                ++*static_cast<int*>(counted);
            return 0;
        },
        &count);
    return count;
}

}  // namespace k5t::test
