// Looking up the test name of a medium.
#include "media_list.h"

#include <cstdio>
#include <cstdlib>
#include <span>

std::string MediumTestName(std::string_view medium) {
    using TList = std::span<const TTestMedium>;
    // Spans give the two arrays, which differ in length, one type to loop over. Names must match
    // exactly, including case.
    for (TList list : {TList(WritableMedia), TList(ReadOnlyMedia)})
        for (const TTestMedium &m : list)
            if (medium == m.Name)
                return m.TestName;
    // The precision bounds the print, as a string_view need not end in a zero byte.
    std::fprintf(stderr, "no test name for the medium '%.*s'\n", int(medium.size()), medium.data());
    std::abort();
}
