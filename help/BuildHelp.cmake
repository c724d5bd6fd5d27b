# cmake -DSOURCE_DIR=... -DSTAGE_DIR=... -DICONV=... -DCHMCMD=... -DOUTPUT=... -P BuildHelp.cmake
# Converts the configured sources to the help's code page and compiles them.
file(REMOVE_RECURSE ${STAGE_DIR})
file(MAKE_DIRECTORY ${STAGE_DIR})
file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(name ${sources})
  if(ICONV)
    execute_process(COMMAND ${ICONV} -f UTF-8 -t WINDOWS-1251 ${SOURCE_DIR}/${name}
      OUTPUT_FILE ${STAGE_DIR}/${name} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name}: not representable in windows-1251")
    endif()
  else()
    file(COPY ${SOURCE_DIR}/${name} DESTINATION ${STAGE_DIR})
  endif()
endforeach()

execute_process(COMMAND ${CHMCMD} --verbosity 0 Help.hhp WORKING_DIRECTORY ${STAGE_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT EXISTS ${STAGE_DIR}/Help.chm)
  message(FATAL_ERROR "chmcmd failed:\n${out}")
endif()
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
file(COPY_FILE ${STAGE_DIR}/Help.chm ${OUTPUT})
