# Runs sorvi-ospite-separato (PROGRAMMA) "uscite" with only the empty folder
# VUOTA on its PATH, so that it finds no Xvfb, openbox or xdotool: it must
# fail with 1 and name them, never count as skipped.
file(MAKE_DIRECTORY ${VUOTA})
execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${VUOTA} ${PROGRAMMA} uscite
  RESULT_VARIABLE esito OUTPUT_VARIABLE uscita ERROR_VARIABLE errori)
message("${uscita}${errori}")
if(NOT esito EQUAL 1)
  message(FATAL_ERROR "sorvi-ospite-separato uscite answered ${esito} without the programs it needs")
endif()
if(NOT errori MATCHES "Xvfb, openbox or xdotool is missing")
  message(FATAL_ERROR "the missing programs are not named")
endif()
