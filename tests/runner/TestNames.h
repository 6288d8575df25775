// The runner tests' names of table cases.
#pragma once

#include <ctype.h>

#include <string>

// A test name from a description: its letters and digits, words joined by _.
inline std::string NameOf(const char *what)
{
    std::string name;
    for (const char *c = what; *c; c++) {
        if (isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}
