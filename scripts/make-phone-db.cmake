# Builds the client's phone.db (table TelCode: code, num, city) from the sample of
# area codes and mobile prefixes committed in client/office/desk/phonecodes:
#   cmake -DSOURCE=phonecodes.csv -DOUTPUT=phone.db -DSQLITE3=sqlite3 -P make-phone-db.cmake
# Each line "code,num,city" holds an area code (0 and two or three digits) or a mobile
# prefix (seven digits from 1); a line that is neither stops the build. A full list
# replaces the sample at the customer's site: VendrelClt --import-phonecodes file.csv.
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE OUTPUT SQLITE3)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make-phone-db: ${var} is not set")
  endif()
endforeach()

set(sql "begin;\ncreate table TelCode (code varchar(4), num varchar(7), city varchar(50) not null);\n")
file(STRINGS "${SOURCE}" lines ENCODING UTF-8)
set(count 0)
foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line STREQUAL "code,num,city")
    continue()
  endif()
  if(line MATCHES "^(0[0-9][0-9][0-9]?),,([^,']+)$")
    string(APPEND sql "insert into TelCode values ('${CMAKE_MATCH_1}', null, '${CMAKE_MATCH_2}');\n")
  elseif(line MATCHES "^,(1[0-9][0-9][0-9][0-9][0-9][0-9]),([^,']+)$")
    string(APPEND sql "insert into TelCode values (null, '${CMAKE_MATCH_1}', '${CMAKE_MATCH_2}');\n")
  else()
    message(FATAL_ERROR "make-phone-db: ${SOURCE}: not a phone code: ${line}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
string(APPEND sql "create index TelCode_code on TelCode (code);\ncreate index TelCode_num on TelCode (num);\ncommit;\n")

# Written beside the target and moved into place, so that a failed run leaves no
# half-filled file for the client to read.
set(temp "${OUTPUT}.part")
file(REMOVE "${temp}" "${temp}.sql")
file(WRITE "${temp}.sql" "${sql}")
execute_process(COMMAND "${SQLITE3}" "${temp}" INPUT_FILE "${temp}.sql" RESULT_VARIABLE rc ERROR_VARIABLE err)
file(REMOVE "${temp}.sql")
if(NOT rc EQUAL 0)
  file(REMOVE "${temp}")
  message(FATAL_ERROR "make-phone-db: sqlite3 failed: ${err}")
endif()
file(RENAME "${temp}" "${OUTPUT}")
message(STATUS "phone.db: ${count} codes")
