# Builds one shipped database: joins its scripts into one, has jetsql create
# a new file from it beside the build, and renames that over OUTPUT, so a
# failed build never leaves a half-made database where the add-in looks.
# cmake -DJETSQL=tool -DOUTPUT=file -DWORK=scratch -DSCRIPTS=a.sql|b.sql -P build_database.cmake
string(REPLACE "|" ";" scripts "${SCRIPTS}")
set(text "")
foreach(script IN LISTS scripts)
  file(READ ${script} part)
  string(APPEND text "${part}\n")
endforeach()

get_filename_component(work_dir ${WORK} DIRECTORY)
file(MAKE_DIRECTORY ${work_dir})
file(WRITE ${WORK}.sql "${text}")
file(REMOVE ${WORK} ${WORK}-wal ${WORK}-shm)
execute_process(COMMAND ${JETSQL} --create ${WORK} ${WORK}.sql RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${WORK})
  message(FATAL_ERROR "jetsql could not build ${OUTPUT} from ${SCRIPTS}")
endif()
file(RENAME ${WORK} ${OUTPUT})
