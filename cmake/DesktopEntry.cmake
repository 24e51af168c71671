# The desktop entry names the program by its full path, known only when the install runs
# (--prefix): tallyrig_desktop_entry writes it then, with the path in the forms its keys need.

# tallyrig_desktop_string(TEXT OUT): TEXT as a desktop entry value of type string: a backslash
# doubled, and newline, tab and carriage return (control characters, which a value cannot hold)
# written as escapes.
function(tallyrig_desktop_string text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# tallyrig_desktop_exec_word(PATH OUT): PATH as the one word of an Exec key. With a space or a
# character a shell would read (" ' \ > < ~ | & ; $ * ? # ( ) `, tab, newline) it goes in double
# quotes, inside which " ` $ and \ take a backslash; a % is doubled, as a single one would begin a
# field code. The whole is then a string value, which doubles every backslash again.
function(tallyrig_desktop_exec_word path out)
  set(word "${path}")
  if(word MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" word "${word}")
    string(REPLACE "\"" "\\\"" word "${word}")
    string(REPLACE "`" "\\`" word "${word}")
    string(REPLACE "$" "\\$" word "${word}")
    set(word "\"${word}\"")
  endif()
  string(REPLACE "%" "%%" word "${word}")
  tallyrig_desktop_string("${word}" word)
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

# tallyrig_desktop_entry(TEMPLATE PROGRAM OUTPUT): TEMPLATE with @TALLYRIG_EXEC@ (the Exec key's
# command) and @TALLYRIG_TRY_EXEC@ (TryExec's path, a plain string) naming PROGRAM.
function(tallyrig_desktop_entry template program output)
  tallyrig_desktop_exec_word("${program}" TALLYRIG_EXEC)
  tallyrig_desktop_string("${program}" TALLYRIG_TRY_EXEC)
  configure_file("${template}" "${output}" @ONLY)
endfunction()
