add_executable(bench_synth ${CMAKE_CURRENT_LIST_DIR}/synth_bench.cpp)
target_link_libraries(bench_synth PRIVATE synth benchmark::benchmark)
target_compile_definitions(bench_synth PRIVATE VIREOLUX_SCORE_DIR="${CMAKE_SOURCE_DIR}/assets/music")
