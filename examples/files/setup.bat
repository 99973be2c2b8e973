@echo off
rem Runs after the files are in place, from the destination folder.
echo Installed from %sfxname%> setup-ran.txt
