#ifndef ZEK_TABLE_DEFINITION_TABLE_H
#define ZEK_TABLE_DEFINITION_TABLE_H

// Address of the definition table, for the table query.
void *DefinitionTableAddress();

#endif
