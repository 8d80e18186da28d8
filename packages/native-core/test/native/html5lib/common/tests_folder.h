// tests_folder.h: where the html5lib test data is: the given folder, else
// NC_HTML5LIB_TESTS, else ../shared/html5lib-tests beside the repository.
#pragma once

#include <filesystem>

std::filesystem::path find_tests_folder(const char* given);
