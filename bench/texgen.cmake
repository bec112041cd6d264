add_executable(bench_texgen ${CMAKE_CURRENT_LIST_DIR}/texgen_bench.cpp)
target_link_libraries(bench_texgen PRIVATE texgen benchmark::benchmark)
