// The maker's own PC model, from the maker's tool files or the built-in
// table.
#pragma once

#include <windows.h>

#include <string>

struct MachineModelRow {
    const char* code;
    const char* name;
    const char* productNumbers;
};

// The built-in rows, ended by the "EOF" row (hardware/model_table.inc).
extern const MachineModelRow kMachineModels[];

struct MachineModel {
    std::string code, name, productNumber, note;
};

// One hardware-list line against the lookup code; false when it does not
// match or lacks its fields.
bool ParseHardwareListLine(const std::string& line, const std::string& code, MachineModel& model);
// The first row of the table, ended by its "EOF" row, with the code
// (exact, case-sensitive); the note stays empty.
bool LookUpModelTable(const MachineModelRow* table, const std::string& code, MachineModel& model);

// The files the maker's tools leave.
constexpr char kModelFile[] = "c:\\kbtools\\model.kbm";
constexpr char kHardwareList[] = "c:\\kbtools\\hdid.dat";

// Four buffers of at least 128 bytes.
BOOL GetMachineModel(char* code, char* name, char* productNumber, char* note);
// The same from the tool files at these paths (tests give their own).
BOOL GetMachineModelFrom(const char* modelFile, const char* hardwareList, char* code, char* name,
                         char* productNumber, char* note);
