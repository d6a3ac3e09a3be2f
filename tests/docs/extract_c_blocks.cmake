# Joins the ```c blocks of a Markdown file, in order, into one C source, so that the code a document shows
# is the code that is compiled and run.
#   cmake -DINPUT=guide.md -DOUTPUT=guide.c -P extract_c_blocks.cmake
# Each block is preceded by a #line directive, so that a compiler's messages point into the document.
cmake_minimum_required(VERSION 3.24)
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "extract_c_blocks.cmake needs INPUT and OUTPUT")
endif()

file(READ "${INPUT}" text)
set(opening "\n```c\n")
set(closing "\n```\n")
string(LENGTH "${opening}" opening_length)
string(LENGTH "${closing}" closing_length)

set(source "/* Made from ${INPUT} at build time; edit the document, not this file. */\n")
set(line 1)
set(blocks 0)
while(TRUE)
  string(FIND "${text}" "${opening}" start)
  if(start EQUAL -1)
    break()
  endif()
  # Lines before the block's first line: those up to the opening fence, and the fence itself.
  math(EXPR skipped "${start} + ${opening_length}")
  string(SUBSTRING "${text}" 0 ${skipped} before)
  string(REGEX REPLACE "[^\n]" "" newlines "${before}")
  string(LENGTH "${newlines}" count)
  math(EXPR line "${line} + ${count}")
  string(SUBSTRING "${text}" ${skipped} -1 text)

  string(FIND "${text}" "${closing}" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${INPUT}: a ```c block from line ${line} is not closed")
  endif()
  string(SUBSTRING "${text}" 0 ${end} block)
  string(APPEND source "#line ${line} \"${INPUT}\"\n${block}\n")
  math(EXPR blocks "${blocks} + 1")

  # Carry on from the closing fence, on the line after the block's last; its newline may open the next block.
  string(REGEX REPLACE "[^\n]" "" newlines "${block}")
  string(LENGTH "${newlines}" count)
  math(EXPR line "${line} + ${count} + 1")
  math(EXPR resume "${end} + 1")
  string(SUBSTRING "${text}" ${resume} -1 text)
endwhile()

if(blocks EQUAL 0)
  message(FATAL_ERROR "${INPUT} holds no ```c block")
endif()
# Rewritten only when it changes, so that an edit of the prose alone compiles nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL source)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${source}")
