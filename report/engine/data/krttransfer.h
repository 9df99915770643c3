#pragma once
// Moving one typed value between record fields, records with data, expression values, data
// readers, value objects and extended cells: the null state first, then the typed read and
// write the data type selects; blob values travel through a memory stream.
#include "ikrtdata.h"
#include "ikrtdatasource.h"
#include "ikrtmatrix.h"
#include "kxpinterfaces.h"

void copyCellToValueObject(IKRTExtendCell *cell, IKRTValueObject *target);
void copyReaderToCell(IKRTDataReader *reader, IKRTExtendCell *cell);
void copyListItemToCell(IKXPListData *list, int index, IKRTExtendCell *cell);
void copyCellToData(IKRTExtendCell *cell, IKXPData *target);
void copyRecordFieldToData(IKRTRecord *record, IKRTFieldSchema *field, IKXPData *target);
void copyDataWithRecordToData(IKRTDataWithRecord *record, IKRTFieldSchema *field, IKXPData *target);
void copyReaderToValueObject(IKRTDataReader *reader, IKRTValueObject *target);
