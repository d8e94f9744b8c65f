@echo off
rem Installs the Zelvar into a host installation: every file under files\
rem goes to the same place under the host's folder. A file already there is
rem never replaced: it is skipped, and listed.
rem   install.cmd HOST-FOLDER
setlocal
if "%~1"=="" goto usage
set "HOST=%~f1"
if not exist "%HOST%\Modules\" goto not_a_host
set "FROM=%~dp0files"
if not exist "%FROM%\" goto no_files

rem Each file's path under files\ is what follows "%FROM%\": count its length.
set "rest=%FROM%\"
set cut=0
:measure
if not defined rest goto measured
set "rest=%rest:~1%"
set /a cut+=1
goto measure
:measured

set installed=0
set skipped=0
set failed=0
for /r "%FROM%" %%F in (*) do call :place "%%F"
echo %installed% installed, %skipped% skipped (already there, left as they were), %failed% failed
if %failed% gtr 0 exit /b 1
exit /b 0

:place
set "source=%~1"
call set "file=%%source:~%cut%%%"
if exist "%HOST%\%file%" goto skip
for %%P in ("%HOST%\%file%") do if not exist "%%~dpP" mkdir "%%~dpP"
copy /b "%source%" "%HOST%\%file%" >nul 2>&1
if errorlevel 1 goto copy_failed
if not exist "%HOST%\%file%" goto copy_failed
echo   installed  %file%
set /a installed+=1
goto :eof
:skip
echo   skipped    %file%  (already there)
set /a skipped+=1
goto :eof
:copy_failed
echo   FAILED     %file%  (could not be copied)
set /a failed+=1
goto :eof

:usage
echo Usage: install.cmd HOST-FOLDER
echo Copies the Zelvar into the host installation at HOST-FOLDER. A file that
echo is already there is never replaced: it is skipped and listed.
exit /b 2

:not_a_host
echo install.cmd: "%HOST%" is not a host installation: it has no Modules folder.
exit /b 2

:no_files
echo install.cmd: "%FROM%" is missing: run install.cmd from the Zelvar's folder as it was unpacked.
exit /b 2
