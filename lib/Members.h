#pragma once

#include <memory>

// Members of the root that offer no operation: they are created with the root and held.

class TclassDataBase_AddEditDel
{ };

class TclassDataBase
{
public:
    TclassDataBase()
    {
        if (!m_addEditDel)
            m_addEditDel = std::make_unique<TclassDataBase_AddEditDel>();
    }
    TclassDataBase_AddEditDel &AddEditDel() { return *m_addEditDel; }

private:
    std::unique_ptr<TclassDataBase_AddEditDel> m_addEditDel;
};

class TclassInternetBase
{ };

class TclassTypeChangeBase
{ };

class TclassSystem_Canvas
{ };

class TclassSystem
{
public:
    TclassSystem()
    {
        if (!m_canvas)
            m_canvas = std::make_unique<TclassSystem_Canvas>();
    }
    TclassSystem_Canvas &Canvas() { return *m_canvas; }

private:
    std::unique_ptr<TclassSystem_Canvas> m_canvas;
};
