<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Veilnote</name>
    <message>
        <source>password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>repeat</source>
        <translation>Repeat password</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>set</source>
        <translation>Set Password</translation>
    </message>
    <message>
        <source>decrypt</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>different passwords</source>
        <translation>The passwords do not match.</translation>
    </message>
    <message>
        <source>empty password</source>
        <translation>The password must not be empty.</translation>
    </message>
    <message>
        <source>unexpected error</source>
        <translation>Unexpected error:</translation>
    </message>
    <message>
        <source>wrong password</source>
        <translation>Wrong password.</translation>
    </message>
    <message>
        <source>file version too old</source>
        <translation>This file was written by an older version and cannot be opened.</translation>
    </message>
    <message>
        <source>file version too new</source>
        <translation>This file was written by a newer version and cannot be opened.</translation>
    </message>
    <message>
        <source>wrong password or file corrupted</source>
        <translation>Wrong password or damaged file:</translation>
    </message>
</context>
</TS>
