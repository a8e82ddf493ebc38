// The task keys of the AI command: the one list both halves take them from. The front end's
// calls are typed by it, and the back end's build reads it and refuses to compile while a
// key here has no prompt there or a prompt there has no key here.
export const AI_TASKS = ['oprav', 'kroky', 'zhrnutie', 'poziadavky', 'odpoved', 'konverzacia', 'vlastne', 'strucnejsie', 'formalnejsie', 'priatelskejsie', 'preloz_en', 'preloz_sk', 'hladanie'] as const

export type AiTask = (typeof AI_TASKS)[number]
