# What the run command builds (scripts/run.sh builds the target
# vedarud_program): the program, the creation tool and the files beside
# them, and no test or benchmark. Reads the build's own plan of the target
# (ninja -t commands), so it checks what a fresh build folder would run.
#   cmake -DNINJA=<ninja> -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -P runtarget.cmake
execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t commands vedarud_program
  OUTPUT_VARIABLE plan ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ninja -t commands vedarud_program failed: ${error}")
endif()
foreach(needed "-o bin/vedarud " "-o bin/vedarud-createdb" "bin/Login.dll" "bin/Reports/Card.grf")
  string(FIND "${plan}" "${needed}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the run command's target does not build \"${needed}\"")
  endif()
endforeach()
# Every test and benchmark links GoogleTest or sits under tests/ or bench/.
foreach(unwanted "gtest" "${SOURCE_DIR}/tests/" "${SOURCE_DIR}/bench/")
  string(FIND "${plan}" "${unwanted}" at)
  if(at GREATER_EQUAL 0)
    string(SUBSTRING "${plan}" ${at} 200 context)
    message(FATAL_ERROR "the run command's target builds tests or benchmarks: ...${context}")
  endif()
endforeach()
