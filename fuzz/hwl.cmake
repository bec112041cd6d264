add_executable(fuzz_hwl ${CMAKE_CURRENT_LIST_DIR}/hwl_fuzz.cpp)
target_link_libraries(fuzz_hwl PRIVATE hwl)
target_link_options(fuzz_hwl PRIVATE -fsanitize=fuzzer)
