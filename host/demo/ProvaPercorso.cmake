# Runs sorvi-host (PROGRAMMA) on its sample list and checks that the output
# shows the tree with counts, the codes of a tab, a search and a script.
execute_process(COMMAND ${PROGRAMMA} --lingua EN --cerca "B6*"
  RESULT_VARIABLE esito OUTPUT_VARIABLE uscita ERROR_VARIABLE errori)
message("${uscita}${errori}")
if(NOT esito EQUAL 0)
  message(FATAL_ERROR "sorvi-host answered ${esito}")
endif()
foreach(atteso
    "Sample list created: "
    "Tree:\n"
    "\n  Kitchens \\[0\\]\n"
    "\n      60 cm \\[[0-9]+\\] \\(3 codes, 3 visible\\)\n"
    "Codes of \"[^\"]+\" \\[[0-9]+\\]:\n  [A-Z0-9]+ +[A-Z]"
    "Search \"B6\\*\":\n  B60 +Base unit 60, one door\n  B60C "
    "Command script of [A-Z0-9]+ \\([^)]*script-sorvi.txt\\):\n"
    "\nnuovo [A-Z0-9]+\r?\nimposta L ")
  if(NOT uscita MATCHES "${atteso}")
    message(FATAL_ERROR "missing from the output: ${atteso}")
  endif()
endforeach()
